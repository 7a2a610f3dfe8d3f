#include "Public/VLInboxMessage.h"

#include <gmock/gmock.h>

#include "Tests/Inbox/InboxTest.h"
#include "Tests/Inbox/TestImages.h"

namespace vorlane {

namespace {

using ::testing::IsEmpty;

class VLInboxMessageTest : public InboxTest {
protected:
    static constexpr const char* kImageURL = "https://images.example/card.png";
    static constexpr const char* kImagePath = "images.example/card.png";

    /// Returns a message that is also in the database.
    std::shared_ptr<VLInboxMessage> messageWithImage(const std::optional<std::string>& url = kImageURL) {
        store(7);
        VLInboxMessage::Content content;
        content.messageId = 7;
        content.cardImage = url;
        return std::make_shared<VLInboxMessage>(std::move(content), service);
    }

    VLInboxMessage::ImageHandler imageHandler() {
        return [this](std::shared_ptr<const VLImage> loaded) {
            EXPECT_TRUE(phone().mainQueue()->isCurrent());
            ++calls;
            image = std::move(loaded);
        };
    }

    /// Loads the image and answers its download.
    void load(VLInboxMessage& message, std::int64_t status, const std::optional<Data>& bytes) {
        message.loadImageWithCompletion(imageHandler());
        phone().settle();
        session().answerData(kImagePath, status, bytes);
        phone().settle();
    }

    void expectNoImage(VLInboxMessage& message) {
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(image, nullptr);
        EXPECT_EQ(message.loadedImage(), nullptr);
        EXPECT_EQ(value("SELECT count(CARD_IMAGE) FROM RICH_INBOX"), "0");
    }

    using Colors = std::pair<std::string, std::string>;
    static Colors colors(const std::string& background, const std::string& foreground) {
        VLInboxMessage::Content content;
        content.cardBackgroundColor = background;
        content.cardForegroundColor = foreground;
        const VLInboxMessage message(content, {});
        return {message.cardBackgroundColor(), message.cardForegroundColor()};
    }

    std::shared_ptr<const VLImage> image;
    int calls = 0;
};

// Colours.

TEST_F(VLInboxMessageTest, ANewMessageIsBlackOnWhite) {
    const VLInboxMessage message;
    EXPECT_EQ(message.cardBackgroundColor(), "#FFFFFF");
    EXPECT_EQ(message.cardForegroundColor(), "#000000");
    EXPECT_EQ(message.messageId(), 0U);
    EXPECT_EQ(message.subject(), std::nullopt);
    EXPECT_EQ(message.metadata(), Dictionary());
}

TEST_F(VLInboxMessageTest, SixHexadecimalDigitsAreAColor) {
    EXPECT_EQ(colors("#12AB9f", "#abcdef"), Colors("#12AB9f", "#abcdef"));
}

/// The range "0" to "F" includes these characters.
TEST_F(VLInboxMessageTest, CharactersBetweenDigitsAndLettersFormAColor) {
    EXPECT_EQ(colors("#::::::", "#;<=>?@"), Colors("#::::::", "#;<=>?@"));
}

TEST_F(VLInboxMessageTest, AnyOtherStringLeavesTheDefaultColor) {
    for (const auto* text : {"", "#", "#12AB9", "12AB9F", "#12AB9FF", "#12AB9G", "#12AB9/", "#12AB9`", " #12AB9F",
                             "#12AB9F\n", "x#12AB9F", "red"}) {
        EXPECT_EQ(colors(text, text), Colors("#FFFFFF", "#000000")) << text;
    }
    EXPECT_EQ(colors("#12AB9F", "red"), Colors("#12AB9F", "#000000"));
}

// The card's image.

TEST_F(VLInboxMessageTest, AMessageWithoutAnImageHasNone) {
    const auto message = messageWithImage(std::nullopt);
    message->loadImageWithCompletion(imageHandler());
    EXPECT_EQ(calls, 0);
    phone().settle();
    expectNoImage(*message);
    EXPECT_EQ(log().count("Skipping image download as card has no image", VLLogLevel::Debug), 1);
    EXPECT_THAT(session().requests(), IsEmpty());
}

TEST_F(VLInboxMessageTest, AStringThatIsNoURLIsNoImage) {
    for (const auto* text : {"", "card.png", "no url"}) {
        calls = 0;
        const auto message = messageWithImage(text);
        message->loadImageWithCompletion(imageHandler());
        phone().settle();
        expectNoImage(*message);
    }
    EXPECT_EQ(log().count("Skipping image download as card has no image", VLLogLevel::Debug), 3);
}

TEST_F(VLInboxMessageTest, TheImageIsDownloadedOnceAndStored) {
    const auto bytes = testPNG(5, 4);
    const auto message = messageWithImage();
    load(*message, 200, bytes);
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->data(), bytes);
    EXPECT_EQ(image->mediaType(), "image/png");
    EXPECT_EQ(image->width(), 5U);
    EXPECT_EQ(image->height(), 4U);
    EXPECT_EQ(message->loadedImage(), image);
    EXPECT_EQ(value("SELECT length(CARD_IMAGE) FROM RICH_INBOX WHERE NOTIF_ID = 7"), std::to_string(bytes.size()));
    EXPECT_EQ(session().lastRequest().request.HTTPMethod, "GET");
    EXPECT_EQ(session().lastRequest().request.URL.absoluteString(), kImageURL);

    // The second load uses neither the network nor the database, which would create another image.
    const auto first = std::exchange(image, nullptr);
    message->loadImageWithCompletion(imageHandler());
    EXPECT_EQ(calls, 1);
    phone().settle();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(image, first);
    message->loadExternalImage(imageHandler());
    phone().settle();
    EXPECT_EQ(image, first);
    EXPECT_EQ(session().requests().size(), 1U);
}

TEST_F(VLInboxMessageTest, ASecondLoadJoinsTheFirst) {
    const auto message = messageWithImage();
    std::vector<std::shared_ptr<const VLImage>> images;
    const auto handler = [&](std::shared_ptr<const VLImage> loaded) { images.push_back(std::move(loaded)); };
    message->loadImageWithCompletion(handler);
    message->loadImageWithCompletion(handler);
    phone().settle();
    message->loadImageWithCompletion(nullptr);
    message->loadExternalImage(handler);
    phone().settle();
    EXPECT_EQ(session().requests(kImagePath).size(), 1U);
    EXPECT_THAT(images, IsEmpty());
    session().answerData(kImagePath, 200, testPNG(5, 4));
    phone().settle();
    ASSERT_EQ(images.size(), 3U);
    EXPECT_TRUE(images[0]);
    EXPECT_EQ(images[1], images[0]);
    EXPECT_EQ(images[2], images[0]);
    EXPECT_EQ(session().requests(kImagePath).size(), 1U);
}

TEST_F(VLInboxMessageTest, AFailedLoadFailsForAllThatJoinedIt) {
    const auto message = messageWithImage();
    message->loadImageWithCompletion(imageHandler());
    message->loadImageWithCompletion(imageHandler());
    phone().settle();
    session().fail(kImagePath);
    phone().settle();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(image, nullptr);
    EXPECT_THAT(session().requests(kImagePath), testing::SizeIs(1));
}

TEST_F(VLInboxMessageTest, AHandlerMayLoadTheImageAgain) {
    const auto message = messageWithImage();
    message->loadImageWithCompletion([&](const auto&) { message->loadImageWithCompletion(imageHandler()); });
    phone().settle();
    session().fail(kImagePath);
    phone().settle();
    session().answerData(kImagePath, 200, testPNG(5, 4));
    phone().settle();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(image);
}

TEST_F(VLInboxMessageTest, AnotherMessageObjectReadsTheStoredImage) {
    load(*messageWithImage(), 200, testJPEG(5, 4));
    const auto another = messageWithImage();
    another->loadImageWithCompletion(imageHandler());
    phone().settle();
    EXPECT_EQ(calls, 2);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->mediaType(), "image/jpeg");
    EXPECT_EQ(another->loadedImage(), image);
    EXPECT_EQ(session().requests().size(), 1U);
}

TEST_F(VLInboxMessageTest, AStoredBlobThatIsNoImageIsDownloadedAgain) {
    const auto message = messageWithImage();
    execute("UPDATE RICH_INBOX SET CARD_IMAGE = x'0102'");
    load(*message, 200, testWebP(5, 4));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->mediaType(), "image/webp");
    EXPECT_NE(value("SELECT length(CARD_IMAGE) FROM RICH_INBOX"), "2");
}

TEST_F(VLInboxMessageTest, BytesThatAreNoImageAreNotStored) {
    const auto message = messageWithImage();
    load(*message, 200, Data{1, 2, 3});
    expectNoImage(*message);
    EXPECT_EQ(log().count("Card image https://images.example/card.png not loaded: not an image", VLLogLevel::Warn), 1);
}

TEST_F(VLInboxMessageTest, AnAnswerWithAnotherStatusIsNoImage) {
    const auto message = messageWithImage();
    load(*message, 404, testPNG(5, 4));
    expectNoImage(*message);
    EXPECT_EQ(log().count("Card image https://images.example/card.png not loaded: HTTP status 404", VLLogLevel::Warn),
              1);
}

TEST_F(VLInboxMessageTest, AnAnswerWithoutBytesIsNoImage) {
    const auto message = messageWithImage();
    load(*message, 200, std::nullopt);
    expectNoImage(*message);
    EXPECT_EQ(log().count("Card image https://images.example/card.png not loaded: no data", VLLogLevel::Warn), 1);
}

TEST_F(VLInboxMessageTest, AnAnswerThatIsNotHTTPIsNoImage) {
    const auto message = messageWithImage();
    message->loadImageWithCompletion(imageHandler());
    phone().settle();
    session().answerWithoutHTTP(kImagePath, true);
    phone().settle();
    expectNoImage(*message);
    EXPECT_EQ(log().count("Card image https://images.example/card.png not loaded: no HTTP response", VLLogLevel::Warn),
              1);
}

TEST_F(VLInboxMessageTest, AFailedDownloadIsTriedAgainNextTime) {
    const auto message = messageWithImage();
    message->loadImageWithCompletion(imageHandler());
    phone().settle();
    session().fail(kImagePath);
    phone().settle();
    expectNoImage(*message);
    load(*message, 200, testPNG(5, 4));
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(image);
}

TEST_F(VLInboxMessageTest, OnlyHTTPSIsFetched) {
    for (const auto* url : {"http://images.example/card.png", "file:///etc/passwd", "ftp://images.example/card.png",
                            "HTTP://images.example/card.png", "data:image/png;base64,AA"}) {
        calls = 0;
        const auto message = messageWithImage(url);
        message->loadImageWithCompletion(imageHandler());
        phone().settle();
        expectNoImage(*message);
    }
    EXPECT_THAT(session().requests(), IsEmpty());
    EXPECT_EQ(log().count("Card image http://images.example/card.png not loaded: neither https nor the service's own",
                          VLLogLevel::Warn),
              1);
}

TEST_F(VLInboxMessageTest, TheServicesOriginMayUsePlainHTTP) {
    urlBuilder = std::make_shared<VLURLBuilder>(
        VLURLsProduction::URLsWithOrigin(*NSURL::URLWithString("http://127.0.0.1:8780")), settings);
    restartService();
    for (const auto* url : {"http://127.0.0.1/card.png", "http://127.0.0.1:8781/card.png", "http://localhost:8780/c",
                            "ftp://127.0.0.1:8780/card.png", "http://127.0.0.1:8780@images.example/card.png"}) {
        messageWithImage(url)->loadImageWithCompletion(imageHandler());
        phone().settle();
    }
    EXPECT_THAT(session().requests(), IsEmpty());
    session().alwaysFail("/");
    messageWithImage("HTTP://127.0.0.1:8780/card.png")->loadImageWithCompletion(imageHandler());
    phone().settle();
    EXPECT_EQ(session().requests().size(), 1U);
}

TEST_F(VLInboxMessageTest, AMessageCreatedByTheHostHasNoImage) {
    VLInboxMessage::Content content;
    content.cardImage = kImageURL;
    const auto message = std::make_shared<VLInboxMessage>(std::move(content), std::weak_ptr<VLInboxService>());
    message->loadImageWithCompletion(imageHandler());
    message->loadExternalImage(imageHandler());
    phone().settle();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(image, nullptr);
    EXPECT_THAT(session().requests(), IsEmpty());
}

TEST_F(VLInboxMessageTest, TheImageHandlerMayBeEmpty) {
    const auto message = messageWithImage();
    message->loadImageWithCompletion(nullptr);
    phone().settle();
    session().answerData(kImagePath, 200, testPNG(5, 4));
    phone().settle();
    EXPECT_TRUE(message->loadedImage());
    message->loadImageWithCompletion(nullptr);
    phone().settle();
}

TEST_F(VLInboxMessageTest, SavingAnImageReportsTheError) {
    std::vector<std::optional<NSError>> errors;
    const auto handler = [&](std::optional<NSError> error) { errors.push_back(std::move(error)); };
    store(7);
    service->saveImage({1, 2}, 7, "T", handler);
    phone().settle();
    execute("DROP TABLE RICH_INBOX");
    service->saveImage({1, 2}, 7, "T", handler);
    phone().settle();
    ASSERT_EQ(errors.size(), 2U);
    EXPECT_EQ(errors[0], std::nullopt);
    ASSERT_TRUE(errors[1]);
    EXPECT_EQ(errors[1]->userInfo().at("sqlite3_errcode"), Value(SQLITE_ERROR));
}

TEST_F(VLInboxMessageTest, AMessageWithoutAnImageURLLogsTheSkip) {
    std::make_shared<VLInboxMessage>()->loadImageWithCompletion(imageHandler());
    phone().settle();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(image, nullptr);
    EXPECT_EQ(log().count("Skipping image download as card has no image", VLLogLevel::Debug), 1);
}

TEST_F(VLInboxMessageTest, AFailedDownloadIsLogged) {
    messageWithImage()->loadImageWithCompletion(imageHandler());
    phone().settle();
    session().fail(kImagePath);
    const auto lines = log().linesContaining(
        "Card image https://images.example/card.png not loaded: Error Domain=NSURLErrorDomain Code=-1009");
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0].level, VLLogLevel::Warn);
}

TEST_F(VLInboxMessageTest, AnImageBelongsToOneUser) {
    store(7);
    store(7, 0, 100, kLater, "U");
    service->saveImage(testPNG(5, 4), 7, "U", nullptr);
    std::vector<bool> found;
    for (const auto* user : {"T", "U"}) {
        service->loadImageForNotificationId(
            7, user, [&found](std::shared_ptr<const VLImage> loaded) { found.push_back(loaded != nullptr); });
    }
    phone().settle();
    EXPECT_EQ(found, (std::vector<bool>{false, true}));
}

}  // namespace

}  // namespace vorlane
